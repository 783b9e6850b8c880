// Placeholder until the teletype font generator lands.
#include <fstream>
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::ofstream out(argv[2]);
  out << "// 256 characters of 16 rows\n";
  for (int i = 0; i < 256 * 16; ++i) out << "0,";
  out << "\n";
  return 0;
}
