// The entry of the kyProgress sample program.
#include "sample/SampleProgram.h"

using namespace ky;

int main(int argc, char** argv) { return RunSample(argc, argv); }
