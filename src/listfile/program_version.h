#pragma once

// The program's version as its screens show it and the lists it writes carry it ("added
// by"), from the build's VORN_VERSION: "v1.10.CW".
#define VORN_VERSION_TEXT "v" VORN_VERSION ".CW"
