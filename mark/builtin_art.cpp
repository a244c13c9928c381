#include "mark/builtin_art.h"

namespace kolvo::mark {

const std::string_view kBuiltinLogoSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="256mm" height="256mm" viewBox="0 0 256 256">
  <g fill="none" stroke="#000" stroke-width="5" stroke-linejoin="round" stroke-linecap="round">
    <path d="M28 64 L128 6 L228 64"/>
    <path d="M42 64 L128 14 L214 64"/>
    <path d="M28 64 L128 122 L228 64"/>
    <path d="M28 64 L28 174 L128 232 L228 174 L228 64"/>
    <path d="M128 122 h8 v22 h-8 v22 h8 v22 h-8 v22 h8 v22 h-8"/>
    <path d="M65.9 96.9 L97.1 115.0 A7 7 0 0 1 90.1 127.1 L58.9 109.0 A7 7 0 0 1 65.9 96.9 Z"/>
    <path d="M49 172.2 L67 182.6 L67 174.6 L49 164.2 Z M89 195.4 L107 205.8 L107 197.8 L89 187.4 Z"/>
    <path d="M149 205.8 L167 195.4 L167 187.4 L149 197.8 Z M189 182.6 L207 172.2 L207 164.2 L189 174.6 Z"/>
  </g>
</svg>
)";

const std::string_view kBuiltinLettermarkSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="100mm" viewBox="0 0 100 100">
  <path fill="#000" d="M20 10 L38 10 L38 42 L66 10 L88 10 L54 48 L90 82 L66 82 L38 56 L38 82 L34 82 L34 94 L24 94 L24 82 L20 82 Z"/>
</svg>
)";

}  // namespace kolvo::mark
