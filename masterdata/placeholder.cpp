// The windows of this folder link here.
