// The entry of kyprogress-pictures.
#include "tools/kyprogress-pictures/Pictures.h"

int main(int argc, char** argv) { return RunPictures(argc, argv); }
