# SPDX-License-Identifier: GPL-3.0-or-later
# Display window tests: list each file explicitly.
