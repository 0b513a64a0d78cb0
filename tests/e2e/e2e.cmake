# End-to-end tests on the real audio stack.
