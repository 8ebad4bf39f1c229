#pragma once

#include "cli_support.h"

// Read the devices, change nothing.
int runScan(Context &c);
int runShow(Context &c);
int runKeys(Context &c);
int runInventory(Context &c);
int runBackup(Context &c);
int runDiff(Context &c);
int runCheck(Context &c);
int runWatch(Context &c);

// Change the devices: each must answer first, and is read back afterwards.
int runSet(Context &c);
int runRestore(Context &c);
int runApply(Context &c);
int runPreset(Context &c);
int runDefaults(Context &c);
int runNetwork(Context &c);
