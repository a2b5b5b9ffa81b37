// The counted lists of the template files: an element with a `count`
// attribute and that many child nodes of one name.
#pragma once

#include "base_exception.h"
#include "kalvo_log.h"
#include "pattern_records.h"
#include "xml_values.h"

#include <tinyxml.h>

namespace AVBased {

// Reads `count` nodes of `list` into a new array. A count of 0 or less gives
// an empty list. The nodes are counted before anything is allocated, so a
// count that the file does not back fails with "Bad pointer" instead of
// allocating for it. The array is attached to `out` before the nodes are
// read: on failure the owner frees it with the rest of its record.
template <class List, class Record, class ReadNode>
void ReadList(const TiXmlElement* list, const char* nodeName, int32_t count, List* out, ReadNode readNode)
{
    if (count <= 0)
        return;
    if (CountChildren(list, nodeName) < count) {
        KALVO_LOG(KALVO_LOG_WARNING, "War: \"%s\" counts %d \"%s\" but holds fewer", list->Value(), count,
                  nodeName);
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kPatternSource);
    }
    out->items = AllocRecords<Record>(static_cast<size_t>(count));
    out->count = count;
    const TiXmlElement* node = list->FirstChildElement(nodeName);
    for (int32_t i = 0; i < count; ++i, node = node->NextSiblingElement(nodeName))
        readNode(node, &out->items[i]);
}

} // namespace AVBased
