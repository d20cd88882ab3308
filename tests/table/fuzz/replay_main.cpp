// Runs the fuzz target over files given on the command line (the seed corpus
// and any crash reproducer), for builds without libFuzzer. Each input is also
// run cut at many lengths and with each of its first bytes (and those of an
// index's first page) changed, so the replay alone walks every header check.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::string& b) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(b.data()), b.size());
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    Run(bytes);
    ++runs;
    for (std::size_t len = 0; len < bytes.size(); len += 1 + bytes.size() / 64, ++runs)
      Run(bytes.substr(0, len));
    // The headers, and the start of an index's first page (behind its
    // 4096-byte header page): kind, count, links and the first entries.
    auto changed = [&](std::size_t at) {
      return at < 600 || (at >= 4096 && at < 4096 + 96);
    };
    for (std::size_t at = 0; at < bytes.size() && at < 4096 + 96; ++at)
      if (changed(at))
        for (unsigned char v : {0x00, 0x02, 0x0D, 0x1A, 0x2A, 0xFF}) {
          std::string m = bytes;
          m[at] = static_cast<char>(v);
          Run(m);
          ++runs;
        }
  }
  std::printf("replayed %ld inputs\n", runs);
  return 0;
}
