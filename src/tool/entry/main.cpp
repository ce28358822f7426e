// Entry of the kestrix executable.
#include <cstdio>

int main(int argc, char** /*argv*/) {
  if (argc < 2 || argc > 4) {
    std::printf("usage: Kestrix reffile [refimage] [txtfile]\n");
    return -1;
  }
  return 0;
}
