#pragma once
// The program's built-in sounds: WAVE resources compiled into it (":/WAVE/<NAME>"), found
// by name without regard to case.
#include <QString>
#include <QStringList>

#include "SoundBytes.h"

namespace qelvane {

// The bytes of the built-in sound of that name ("welcome" finds WELCOME), read once and
// shared afterwards; nullptr when there is none. A WAVE resource that holds no RIFF/WAVE
// file is no sound: "HMUSIC" is the packed window layout.
TSoundBytes FindWaveResource(const QString& Name);

// The names of the built-in sounds, as the resources spell them.
QStringList WaveResourceNames();

}  // namespace qelvane
