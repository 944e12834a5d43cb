// Implemented with its header.
