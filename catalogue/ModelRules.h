#pragma once

#include <string>

#include "model/CameraInfo.h"

// Everything that depends on the camera model. Every rule looks at the model name (at most the
// 32 bytes of szModel are read) byte for byte, case-sensitive, with two kinds of test only:
// "equals" (the whole name) and "contains" (plain substring). Each rule makes its tests in its
// own order and the first match decides; nothing is stored.

// True: the camera is asked with a page request without credentials; false: with a parameter
// request.
bool UsesPageRequest(const char* model);

// How an answer of the camera is read.
enum AnswerHandling { ParameterAnswer, TrA2Answer, VersionPageAnswer };
AnswerHandling GetAnswerHandling(const char* model);

// Number of characters taken from directly after "Version:" in a version page (5, 3 or 0).
int GetVersionPageLength(const char* model);

// One version query: the text asked and the row field its answer goes to.
struct VersionKey {
    const char* key;
    char (CAMERA_INFO::*field)[16];
};

// The version queries of a model, in the order they are asked (one or four). The query counts
// as successful when szVersion is not empty afterwards.
struct VersionKeys {
    int count;
    VersionKey keys[4];
};
VersionKeys GetVersionKeys(const char* model);

// True: after the revisions the camera is asked "system.mode", whose answer "TR-T303ZQS"
// renames the row.
bool NeedsModeCheck(const char* model);

// The text of the version column for a row: the four revisions joined for "TR-T30" models
// (empty when all four are empty), szVersion otherwise; a version the search could not vouch
// for is "-". Never cut.
std::string FormatVersionText(const CAMERA_INFO& row);

// False: the network setting is refused for this model.
bool IsSettingSupported(const char* model);

// False: the web page command skips this camera.
bool HasWebPage(const char* model);

// False: a failed version query of this camera is not reported at the end of a search (the
// models without a web page, and the models that never report a version).
bool WarnsOnVersionFailure(const char* model);
