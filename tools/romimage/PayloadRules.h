// What romimage build refuses to make from a payload, because the image would
// hurt an owner: no firmware in it (nothing but zeros or erased flash), a
// file that is not raw firmware (compressed, an archive, an update image
// already), or firmware the record would overwrite.
#pragma once

#include <string>
#include <vector>

// Half the flash. The firmware fills the flash nearly to its record, 16 KiB
// before the end; a payload under half of it is far likelier a cut download
// or the wrong file (a kernel alone) than a whole firmware.
constexpr unsigned long shortPayloadLimit = 0x800000;

// Why an image must not be built from payload, with the offset where that
// shows; empty when it may. recordOffset: where the tagged record goes.
std::string payloadRefusal(const std::vector<unsigned char>& payload, unsigned long recordOffset, bool shortAllowed);
