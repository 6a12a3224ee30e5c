#include <cstdio>
int main() { std::puts("brisklane"); return 0; }
