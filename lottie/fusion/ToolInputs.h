// What a mask's tool carries beside its outline: how it joins its layer's
// chain of tools (Fusion's paint mode and inversion for the host's mask
// mode) and its Level (the mask's opacity, keyed as a spline of its own).
#ifndef TARNWICK_LOTTIE_FUSION_TOOL_INPUTS_H
#define TARNWICK_LOTTIE_FUSION_TOOL_INPUTS_H

#include <vector>

#include "fusion/SettingsText.h"
#include "lottie/model/Model.h"
#include "lottie/scene/MaskTrack.h"

namespace tarnwick::lottie {

// Whether the host's mode letter is one the text knows.
bool KnownMode(char mode);

// The mode that counts in the layer's matte: an open path makes no
// transparency in the host, as a None mask.
char ChainMode(const Mask& mask);

// How a mask joins its layer's chain; `counted` whether a mask before it
// counts in the matte.
MaskInputs LinkInputs(const Mask& mask, bool counted);

// The mask's opacity as the tool's Level, 0 on every frame its layer is
// not shown: a value in `inputs`, or keys of a spline of its own. A keyed
// opacity keeps its own keys and easing, cut at the edges of the frames
// its layer is shown on; where a time remap hides where its keys fall, the
// Level is held from each whole frame it changes on.
void PlanLevel(const MaskTrack& track, MaskInputs& inputs, std::vector<SplineKey>& keys);

}  // namespace tarnwick::lottie

#endif
