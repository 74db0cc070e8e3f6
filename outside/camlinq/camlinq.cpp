/*
 * Copies the entries of a camera's enumeration node into arrays of the caller, looking the node up
 * by name and its entries by index. An entry whose handle, value or name cannot be read is skipped
 * and the next one takes its slot, so the filled part has no gaps.
 */
#include "camlinq.h"

#include "vuvo/vuvo.h"

#include <cstring>

int retreiveFromEnum(const CameraRecord *camera, const char *nodeName, uint32_t *values,
                     char (*names)[CAMLINQ_NAME_SIZE], uint32_t capacity)
{
    if (!camera || !nodeName || !values || !names)
        return 0;
    const VuvoCamera cam = camera->handle;
    VuvoNode node = 0;
    uint32_t count = 0;
    if (vuvoNodeByName(cam, 0, nodeName, &node) != VUVO_OK || vuvoEnumEntryCount(cam, node, &count) != VUVO_OK)
        return 0;
    uint32_t filled = 0;
    for (uint32_t i = 0; i < count && filled < capacity; ++i) {
        VuvoNode entry = 0;
        int64_t value = 0;
        char name[VUVO_ENTRY_NAME_SIZE] = {};
        // Set anew for each entry, since the call receives it by address along with the buffer.
        uint32_t size = sizeof name;
        if (vuvoEnumEntryByIndex(cam, node, i, &entry) != VUVO_OK
            || vuvoEntryIntValue(cam, entry, &value) != VUVO_OK
            || vuvoEntrySymbolic(cam, entry, name, &size) != VUVO_OK)
            continue;
        values[filled] = uint32_t(value);
        std::memset(names[filled], 0, CAMLINQ_NAME_SIZE);
        // At most 127 characters are copied over 128 zeroed bytes, so the last byte remains as
        // terminator.
        std::memcpy(names[filled], name, strnlen(name, CAMLINQ_NAME_SIZE - 1));
        ++filled;
    }
    return int(filled);
}
