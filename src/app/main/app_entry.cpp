#include <cstdio>

// Until the start-up sequence exists the program only reports that it ran.
int FairmoorMain(int, char**) {
  std::fprintf(stderr, "Fairmoor Links: start-up is not built yet; exiting.\n");
  return 0;
}
