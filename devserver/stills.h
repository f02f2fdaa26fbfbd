#pragma once

#include "corvane/care/v1/care.pb.h"

#include <string>

namespace corvane::devserver {

// A small 16:9 JPEG card for a channel: its colour from the id, the number large and the name
// below; off-air channels are grey. Same channel and version give the same bytes.
std::string stillJpeg(const corvane::care::v1::Channel &channel);

// A small PNG logo with the given colour (used for the sample configuration).
std::string logoPng(unsigned rgb);

std::string sha256Hex(const std::string &bytes);

} // namespace corvane::devserver
