#pragma once

namespace assetgen {

class Output;

// Each draws one family of resources into the output.
void drawSkin(Output& out);         // window edges and the tool tray
void drawButtons(Output& out);      // captioned and symbol buttons
void drawIcons(Output& out);        // window icons, chat bubbles, eraser, emblem
void drawDesktopIcons(Output& out); // the installed program's icon at every size
void drawMarkers(Output& out);      // attack and defend markers with masks
void drawClassIcons(Output& out);   // the ten soldier classes
void drawSound(Output& out);        // the click
void drawMaps(Output& out);         // the eighteen board pictures

} // namespace assetgen
