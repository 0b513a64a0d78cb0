# Display window tests: list each file explicitly.
