// One machine of the CAM application's library as the server lists it and
// the client reads it back: the choices a design's export may run on.
#pragma once

#include <string>

namespace kolvo::api_model {

struct CamMachine {
  std::string id;
  std::string name;
  bool enabled = false;
  bool is_default = false;  // JSON "default": the machine an export uses when a design names none
  bool laser = false;
  bool spindle = false;
  friend bool operator==(const CamMachine&, const CamMachine&) = default;
};

}  // namespace kolvo::api_model
