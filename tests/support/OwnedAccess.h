// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sets receive flags and sweep counters directly, for tests that stand in for
// their owner (a model of the receive controls, a picture set up by hand).
// The program itself has no such access.

#include "reception/ReceiverState.h"

namespace tarnwell {

struct OwnedTestAccess {
  template <class T, class Owner, class V>
  static void Set(Owned<T, Owner>& field, V value) {
    field = static_cast<T>(value);
  }
};

namespace test {

template <class T, class Owner, class V>
void Set(Owned<T, Owner>& field, V value) {
  OwnedTestAccess::Set(field, value);
}

}  // namespace test
}  // namespace tarnwell
