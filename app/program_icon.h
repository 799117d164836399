// The resource number of the program's icon (resources/lumiscribe.ico, drawn
// by resources/make_program_icon.py); read by the resource compiler too.
#pragma once

#define kProgramIconId 1
