#pragma once
// The commands of the game's own console, by name and alias, in the order its
// listing shows them. Used to tell a command this program does not provide from
// a word that names nothing, and to order the `commands` listing.
#include <array>
#include <optional>
#include <string_view>

namespace kelva_console {

struct KnownCommand {
    std::string_view name;
    std::string_view alias;
};

inline constexpr std::array<KnownCommand, 82> KNOWN_COMMANDS = {{
    {"commands", "?"},        {"show", "sh"},           {"console", "con"},         {"print", "lpt"},
    {"hex", "x"},             {"recover", "r"},         {"break", "b"},             {"poke", "p"},
    {"restart", "rs"},        {"delay", "dl"},          {"get", "g"},               {"set", "s"},
    {"getflag", "gf"},        {"setflag", "sf"},        {"script", "sc"},           {"object", "o"},
    {"logplayer", "pl"},      {"logmonitor", "ml"},     {"rope", "rp"},             {"item", "i"},
    {"playerdist", "pd"},     {"cameradist", "cd"},     {"load", "l"},              {"setmarker", "sm"},
    {"getmarker", "gm"},      {"setnetmark", "snm"},    {"getnetmark", "gnm"},      {"openputnode", "op"},
    {"saveputnode", "sp"},    {"closeputnode", "cp"},   {"getmapmarker", "gmm"},    {"walk", "w"},
    {"node", "n"},            {"test", "t"},            {"test2", "t2"},            {"test3", "t3"},
    {"render", "rd"},         {"scene", "sn"},          {"pvotreeinfo", "pvoi"},    {"pvoaddpatch", "pvoa"},
    {"pvodeletepatch", "pvod"}, {"pvoonoff", "pvo"},    {"pvopatchsave", "pvos"},   {"pvotreeload", "pvol"},
    {"fxlightflag", "lf"},    {"fxsavelights", "sl"},   {"fxgolight", "fxgl"},      {"fxselect", "fxsel"},
    {"fxeditred", "fxer"},    {"fxeditgreen", "fxeg"},  {"fxeditblue", "fxeb"},     {"fxeditradius", "fxerad"},
    {"fxlightmove", "fxlm"},  {"fxincstep", "fxis"},    {"fxmanualx", "fxmx"},      {"fxmanualy", "fxmy"},
    {"fxmanualz", "fxmz"},    {"fxscriptname", "fxsn"}, {"fxtexturelist", "fxl"},   {"fxshowtexture", "fxsh"},
    {"fxsunangle", "sang"},   {"fxsunskew", "sskew"},   {"fxsunscale", "sscale"},   {"fxsunred", "sred"},
    {"fxsungreen", "sgre"},   {"fxsunblue", "sblu"},    {"fxsunbrightness", "sbri"}, {"fxsunimgred", "sired"},
    {"fxsunimggreen", "sigre"}, {"fxsunimgblue", "siblu"}, {"fxskyscale", "skysc"}, {"fxskylevel", "skyl"},
    {"fxskyspeed", "skysp"},  {"fxfogred", "fred"},     {"fxfoggreen", "fgre"},     {"fxfogblue", "fblu"},
    {"fxambientred", "ared"}, {"fxambientgreen", "agre"}, {"fxambientblue", "ablu"}, {"fxwaveamp", "wamp"},
    {"fxwavespeed", "wsp"},   {"fxwavefreq", "wfrq"},
}};

// The first row whose name (or, unless names_only, alias) equals the word.
constexpr std::optional<KnownCommand> find_known_command(std::string_view word, bool names_only) {
    for (const auto& row : KNOWN_COMMANDS)
        if (row.name == word || (!names_only && row.alias == word)) return row;
    return std::nullopt;
}

}  // namespace kelva_console
