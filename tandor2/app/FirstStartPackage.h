#pragma once
// The configuration package a deployment hands its first start: the setting TANDOR2_CONFIG_PACKAGE
// names the file (a system path). It is installed as the package dialog installs one, but only
// while the profile holds no configuration, so a configuration chosen later is never replaced.

// True when the package was installed. A package that does not load or store is reported on the
// standard error and in the log, and the start goes on as without one.
bool InstallFirstStartPackage();
