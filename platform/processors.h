// processors.h - how many processors the running process may use.
#pragma once

// The processors of the process's affinity (on Linux those the calling
// thread may run on, which taskset sets for a whole program), or, where
// the system does not tell them, all of the machine's; at least 1. Leaves
// the last-error value as it was.
unsigned platformProcessorCount();
