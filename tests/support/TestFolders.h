#pragma once
// Every test program has a temporary folder of its own (the test main makes it and removes it at
// the end). Each test's shell folders (the user's roots and the machine-wide folder that the
// program would take in /var/lib) lie there, emptied before each test, so no test writes into the
// user's home or /var/lib, or reads what another test, or another test run, left there; and a test
// program started by a test keeps its temporary files there, so even a child that was killed
// leaves nothing behind.

#include <string>

namespace testsupport {

// The test main's folder (native); "" leaves the shell folders to the process's environment.
void SetTestProgramFolder(const std::string& nativeFolder);
const std::string& TestProgramFolder();
// Points the shell folders at the program's folder, emptied. The test main calls it before each
// test; a test that pointed the table elsewhere goes back with it.
void UseTestShellFolders();

} // namespace testsupport
