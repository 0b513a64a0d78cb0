# Display window sources: list each file explicitly.
