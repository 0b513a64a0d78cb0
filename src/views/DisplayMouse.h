// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Connects the display's mouse to the view controller: a press and a release
// on Image1 become Image1MouseDown/Image1MouseUp with the button and the
// position in the image's pixels (a release outside the image included).
// Buttons other than left, right and middle are ignored. GUI thread only.

#include <functional>

namespace tarnwell {

class BitmapView;
class ViewControls;

// `afterUp` runs after every handled release (the window mirrors the state).
void ConnectDisplayMouse(BitmapView& image1, ViewControls& views, std::function<void()> afterUp = {});

}  // namespace tarnwell
