#pragma once
// The named door clips: the shop's door seen from where a camera may hang, people
// crossing it one at a time in every direction, turning back, leaving one after the
// other, and the cases where a direction cannot be told. Each clip carries its script: the
// door zone and direction to watch it with and what each person should give
// (qelvane-make-demo-clip --clip NAME records one, --script NAME prints the script,
// bench/door-direction measures the door's direction on all of them).
#include <string>
#include <vector>

#include "ClipScene.h"

namespace qelvane {

const std::vector<TClip>& DoorClips();
// The clip of that name, or null.
const TClip* FindDoorClip(const std::string& name);

}  // namespace qelvane
