// The entry of the kyProgress sample program.
#include "sample/SampleProgram.h"

int main(int argc, char** argv) { return RunSample(argc, argv); }
