#pragma once
// The configuration package a deployment hands its first start: the setting TANDOR2_CONFIG_PACKAGE
// names the file (a system path). It is installed as the package dialog installs one, but only
// while the profile holds no configuration, so a configuration chosen later is never replaced.

#include "platform/base/string/CString.h"

// The package the setting names, as a program path; empty without the setting.
CString DeploymentPackagePath();

// True when the package was installed. A package that does not load or store is reported on the
// standard error and in the log, and the start goes on as without one.
bool InstallFirstStartPackage();

// The sample deployment of a head organisation and its subordinates (deploy/sample-config.xml)
// plays its own head at its first start: a database that just took that configuration gets the
// working period a head organisation's closing code would give it (from the first day of the month
// ClosePeriod - 1 months back, so today is inside), so the first card and statement can be saved.
// Any other configuration (the stand-alone sample needs no period), or a workstation that already
// holds a period, is left to the closing codes. True when a period was stored.
bool StartSampleDeploymentPeriod();
