# Test sources of this subsystem.
