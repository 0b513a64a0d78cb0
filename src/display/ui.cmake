# SPDX-License-Identifier: GPL-3.0-or-later
# Display window sources: list each file explicitly.
