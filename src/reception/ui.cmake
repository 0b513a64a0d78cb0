# Sources of this subsystem: list each file explicitly.
