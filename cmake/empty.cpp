// An empty folder library still needs one source file.
