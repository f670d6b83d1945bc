// The cores of the host that a run may use: those its threads may run on,
// as the host gives them to the process (taskset, a container's set of
// CPUs), not every core the machine has. A run that puts one thread on
// each core would otherwise start more threads than it is given cores.
#pragma once

// The cores the calling thread may run on; at least 1.
unsigned hostCores();
