#include "guide/pdf/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>

namespace kolvo::guide {

std::string zlib_compress(std::string_view data) {
  z_stream stream{};
  const int init = deflateInit(&stream, 6);
  assert(init == Z_OK && "deflateInit failed");
  (void)init;
  std::string out;
  out.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
  // The input is handed over in pieces so that sizes past uInt stay exact.
  std::size_t in_pos = 0;
  std::size_t out_pos = 0;
  int status = Z_OK;
  do {
    const std::size_t in_left = data.size() - in_pos;
    const uInt in_chunk = static_cast<uInt>(std::min<std::size_t>(in_left, 1u << 30));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + in_pos));
    stream.avail_in = in_chunk;
    const int flush = in_chunk == in_left ? Z_FINISH : Z_NO_FLUSH;
    do {
      if (out_pos == out.size()) out.resize(out.size() * 2 + 64);
      const uInt out_chunk = static_cast<uInt>(std::min<std::size_t>(out.size() - out_pos, 1u << 30));
      stream.next_out = reinterpret_cast<Bytef*>(out.data() + out_pos);
      stream.avail_out = out_chunk;
      status = deflate(&stream, flush);
      out_pos += out_chunk - stream.avail_out;
    } while (stream.avail_out == 0 && status != Z_STREAM_END);
    in_pos += in_chunk - stream.avail_in;
  } while (status != Z_STREAM_END);
  deflateEnd(&stream);
  out.resize(out_pos);
  // The buffer was sized for input that does not compress; a picture's planes
  // deflate to a fraction of that, and a guide's pictures are held until its
  // PDF (or, shared, every guide of an export) is written.
  out.shrink_to_fit();
  return out;
}

}  // namespace kolvo::guide
