#pragma once

#include "itemconstructors.h"

#include <span>

// The menu of the processing tool bar that offers a kind. Measures are built by the measure
// factory from a selection, every other kind by the tool factory; Built kinds are made by
// documents, detections and pages but never offered.
enum class ItemMenu { Tools, Mesures, Annotations, Built };

// How a kind is shown: its translation in the context "NAMES", its class name in every language,
// or not at all (no display name, so the name maps leave it out).
enum class ItemNaming { Translated, ClassName, Unnamed };

// One kind of item: everything the factories, menus, name maps and pictures know of it.
struct ItemKind
{
    const char* name;  // class name: the element name in documents and the key in settings
    ItemConstructor construct;
    const char* picture;  // resource path of its tool-bar picture; null for the pencil
    ItemMenu menu;
    ItemNaming naming;
};

// Every kind the library builds; within a menu in menu order.
std::span<const ItemKind> itemKinds();
