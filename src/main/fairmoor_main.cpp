// The program entry lives in src/main (app_entry.cpp); this file only
// gives the executable its object.
int FairmoorMain(int argc, char** argv);

int main(int argc, char** argv) { return FairmoorMain(argc, argv); }
