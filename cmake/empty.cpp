// The shared library's own translation unit; everything comes from the linked parts.
