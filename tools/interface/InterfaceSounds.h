#pragma once
#include <string>

// The four interface sounds ("Data\Sounds\Interface\Keypress.wav", "ChangeFocus.wav",
// "ButtonClick.wav", "SoundTest.wav"): short tones, 16-bit mono PCM at 22050 Hz. A sound that
// the content tool has already made is left as it is. False when one cannot be written.
bool WriteInterfaceSounds(const std::string& gameFolder);
