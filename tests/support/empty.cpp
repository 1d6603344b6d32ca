// Test support lives beside this file.
