// The program entry lives in the application's main module; this file only
// gives the executable its object.
int FairmoorMain(int argc, char** argv);

int main(int argc, char** argv) { return FairmoorMain(argc, argv); }
