// Locales by LCID: every built-in pair answered without a word, pairs learnt from the platform traced
// once and then known, and clashes with the table traced every time and never learnt.

#include "qel/Locale.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

using Qel::Locale;
using QelTest::S;
using QelTest::TraceRecorder;
using Strings = std::vector<std::string>;

namespace {

// The language identifiers the library knows without asking the platform, as its documentation lists
// them, in order.
const char* const kKnownPairs =
    "af_ZA 1078; am_ET 1118; ar_AE 14337; ar_BH 15361; ar_DZ 5121; ar_EG 3073; ar_IQ 2049; ar_JO 11265; "
    "ar_KW 13313; ar_LB 12289; ar_LY 4097; ar_MA 6145; ar_OM 8193; ar_QA 16385; ar_SA 1025; ar_SY 10241; "
    "ar_TN 7169; ar_YE 9217; arn_CL 1146; as_IN 1101; az-Cyrl_AZ 2092; az-Latn_AZ 1068; "
    "ba_RU 1133; be_BY 1059; bg_BG 1026; bn_BD 2117; bn_IN 1093; bo_CN 1105; br_FR 1150; bs-Cyrl_BA 8218; "
    "bs-Latn_BA 5146; ca_ES 1027; chr_US 1116; co_FR 1155; cs_CZ 1029; cy_GB 1106; "
    "da_DK 1030; de_AT 3079; de_CH 2055; de_DE 1031; de_LI 5127; de_LU 4103; dsb_DE 2094; dv_MV 1125; "
    "el_GR 1032; en_029 9225; en_AU 3081; en_BZ 10249; en_CA 4105; en_GB 2057; en_IE 6153; en_IN 16393; "
    "en_JM 8201; en_MY 17417; en_NZ 5129; en_PH 13321; en_SG 18441; en_TT 11273; en_US 1033; en_VI 9225; "
    "en_ZA 7177; en_ZW 12297; es_AR 11274; es_BO 16394; es_CL 13322; es_CO 9226; es_CR 5130; es_DO 7178; "
    "es_EC 12298; es_ES 3082; es_ES-tr 1034; es_GT 4106; es_HN 18442; es_MX 2058; es_NI 19466; es_PA 6154; "
    "es_PE 10250; es_PR 20490; es_PY 15370; es_SV 17418; es_US 21514; es_UY 14346; es_VE 8202; et_EE 1061; "
    "eu_ES 1069; fa_AF 1164; fa_IR 1065; fi_FI 1035; fil_PH 1124; fo_FO 1080; fr_BE 2060; fr_CA 3084; "
    "fr_CD 9228; fr_CH 4108; fr_CI 12300; fr_CM 11276; fr_FR 1036; fr_LU 5132; fr_MC 6156; fr_ML 13324; "
    "fr_RE 8204; fr_SN 10252; fy_NL 1122; ga_IE 2108; gd_GB 1169; gl_ES 1110; gsw_FR 1156; gu_IN 1095; "
    "ha-Latn_NG 1128; haw_US 1141; he_IL 1037; hi_IN 1081; hr_BA 4122; hr_HR 1050; hsb_DE 1070; hu_HU 1038; "
    "hy_AM 1067; id_ID 1057; ig_NG 1136; ii_CN 1144; is_IS 1039; it_CH 2064; it_IT 1040; iu-Cans_CA 1117; "
    "iu-Latn_CA 2141; ja_JP 1041; ka_GE 1079; kk_KZ 1087; kl_GL 1135; km_KH 1107; kn_IN 1099; ko_KR 1042; "
    "kok_IN 1111; ky_KG 1088; lb_LU 1134; lo_LA 1108; lt_LT 1063; lv_LV 1062; mi_NZ 1153; mk_MK 1071; "
    "ml_IN 1100; mn-Mong_CN 2128; mn_MN 1104; moh_CA 1148; mr_IN 1102; ms_BN 2110; ms_MY 1086; mt_MT 1082; "
    "my_MM 1109; nb_NO 1044; ne_IN 2145; ne_NP 1121; nl_BE 2067; nl_NL 1043; nn_NO 2068; nso_ZA 1132; "
    "oc_FR 1154; om_ET 1138; or_IN 1096; pa_IN 1094; pl_PL 1045; prs_AF 1164; ps_AF 1123; pt_BR 1046; "
    "pt_PT 2070; qut_GT 1158; quz_BO 2155; quz_PE 3179; rm_CH 1047; ro_RO 1048; ru_RU 1049; rw_RW 1159; "
    "sa_IN 1103; sah_RU 1157; se_FI 3131; se_FI-in 9275; se_FI-lu 8251; se_NO 1083; se_NO-lu 4155; "
    "se_NO-so 6203; se_SE 2107; se_SE-lu 5179; se_SE-so 7227; si_LK 1115; sk_SK 1051; sl_SI 1060; so_ET 1143; "
    "sq_AL 1052; sr-Cyrl_BA 7194; sr-Cyrl_CS 3098; sr-Cyrl_ME 12314; sr-Cyrl_RS 10266; sr-Latn_BA 6170; "
    "sr-Latn_CS 2074; sr-Latn_ME 11290; sr-Latn_RS 9242; sv_FI 2077; sv_SE 1053; sw_KE 1089; syr_SY 1114; "
    "ta_IN 1097; te_IN 1098; tg-Cyrl_TJ 1064; th_TH 1054; ti_ER 2163; ti_ET 1139; tk_TM 1090; tn_ZA 1074; "
    "tr_TR 1055; tt_RU 1092; tzm-Latn_DZ 2143; ug_CN 1152; uk_UA 1058; ur_IN 2080; ur_PK 1056; "
    "uz-Cyrl_UZ 2115; uz-Latn_UZ 1091; vi_VN 1066; wo_SN 1160; xh_ZA 1076; yo_NG 1130; zh_CN 2052; "
    "zh_HK 3076; zh_MO 5124; zh_SG 4100; zh_TW 1028; zu_ZA 1077";

struct Pair {
    std::string identifier;
    std::uint32_t lcid;
};

// Reads "af_ZA 1078; am_ET 1118" pair by pair. The identifier ends at the space and the number
// stops at the ";", which has to be skipped or it would become part of the next identifier. The
// last pair has no ";": its number ends at the end of the text, the pair is still added, and the
// next read ends the loop.
std::vector<Pair> KnownPairs() {
    std::vector<Pair> pairs;
    std::istringstream in(kKnownPairs);
    Pair pair;
    while (in >> pair.identifier >> pair.lcid) {
        pairs.push_back(pair);
        in.ignore(1); // the ";"
    }
    return pairs;
}

} // namespace

// Runs each listed pair in both directions and expects no trace at all, since a trace would mean
// the library had to fall back on the platform for something it should hold.
TEST(LocaleLcid, EveryBuiltInPairIsKnownWithoutAsking) {
    const std::vector<Pair> pairs = KnownPairs();
    // Catches a list that was cut short or misread; the loop below would otherwise pass with fewer
    // pairs.
    ASSERT_EQ(pairs.size(), 227u);
    // Several identifiers can share an LCID, and emplace keeps the one inserted first. For 9225
    // that is en_029, because en_VI comes later in the list. So en_VI gives 9225, but 9225 leads
    // back to en_029.
    std::map<std::uint32_t, std::string> firstByLcid;
    for (const Pair& pair : pairs)
        firstByLcid.emplace(pair.lcid, pair.identifier);

    TraceRecorder traces;
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.identifier);
        const Locale locale = Locale::FromIdentifier(S(pair.identifier.c_str()));
        ASSERT_FALSE(locale.IsNull());
        // Identifiers with a script or variant become the platform's own spelling ("az_Latn_AZ"), which
        // the table does not hold; the rest are looked up as they stand.
        if (pair.identifier.find('-') == std::string::npos) {
            EXPECT_EQ(locale.GetLcid(), pair.lcid);
        }
        // An LCID gives the first identifier that has it.
        EXPECT_EQ(Locale::FromLcid(pair.lcid), Locale::FromIdentifier(S(firstByLcid[pair.lcid].c_str())));
    }
    EXPECT_EQ(traces.Take(), Strings{});
}

// Picks out single lookups with literal results, including those where nothing is found. Unknown
// input gives a null locale or the LCID 0 and is not traced.
TEST(LocaleLcid, TheDocumentedLookups) {
    TraceRecorder traces;
    EXPECT_EQ(Locale::FromLcid(1033).GetIdentifier(), S("en_US"));
    EXPECT_EQ(Locale::FromLcid(3082), Locale::SpanishSpain());
    // Spanish as spoken in Spain has two entries that differ in sort order: 3082 for es_ES and
    // 1034 for the variant es_ES-tr.
    EXPECT_EQ(Locale::FromLcid(1034), Locale::FromIdentifier(S("es_ES-tr")));
    EXPECT_EQ(Locale::FromLcid(9225).GetIdentifier(), S("en_029"));
    // 1164 is listed for both fa_AF and prs_AF, and the earlier entry wins.
    EXPECT_EQ(Locale::FromLcid(1164).GetIdentifier(), S("fa_AF"));
    EXPECT_TRUE(Locale::FromLcid(999).IsNull());
    EXPECT_TRUE(Locale::FromLcid(0).IsNull());
    EXPECT_EQ(Locale::EnglishUnitedStates().GetLcid(), 1033u);
    EXPECT_EQ(Locale().GetLcid(), 0u);
    // The platform's LCID for a bare language is below 1000: unknown.
    EXPECT_EQ(Locale::FromIdentifier(S("de")).GetLcid(), 0u);
    EXPECT_EQ(Locale::FromIdentifier(S("xx_YY")).GetLcid(), 0u);
    EXPECT_EQ(traces.Take(), Strings{});
}

// Starts from an identifier the table lacks. Use a pair here that no other test asks for, since a
// pair already learnt is no longer traced and the first expectation would fail.
TEST(LocaleLcid, ALocaleLearntFromThePlatformIsTracedOnceThenKnown) {
    TraceRecorder traces;
    const Locale hongKong = Locale::FromIdentifier(S("en_HK"));
    EXPECT_EQ(hongKong.GetLcid(), 15369u);
    // Two traces belong to one lookup: the first says the pair was unknown, the second that it is
    // being added.
    EXPECT_EQ(traces.Take(), (Strings{"1:Qel didn't know about the locale id en_HK with lcid 15369",
                                      "1:Dynamically adding locale id en_HK with lcid 15369 to know values"}));
    EXPECT_EQ(hongKong.GetLcid(), 15369u);
    // The pair was learnt from its identifier but now answers by LCID too, so both directions are
    // filled at once.
    EXPECT_EQ(Locale::FromLcid(15369), hongKong);
    EXPECT_EQ(traces.Take(), Strings{});
}

// The same learning from the other end: the LCID comes first, and the identifier can be looked up
// afterwards without a trace. It has its own pair, so it does not depend on the test before it.
TEST(LocaleLcid, AnLcidLearntFromThePlatformIsTracedOnceThenKnown) {
    TraceRecorder traces;
    EXPECT_EQ(Locale::FromLcid(14348).GetIdentifier(), S("fr_MA"));
    EXPECT_EQ(traces.Take(), (Strings{"1:Qel didn't know about the locale id fr_MA with lcid 14348",
                                      "1:Dynamically adding locale id fr_MA with lcid 14348 to know values"}));
    EXPECT_EQ(Locale::FromLcid(14348).GetIdentifier(), S("fr_MA"));
    EXPECT_EQ(Locale::FromIdentifier(S("fr_MA")).GetLcid(), 14348u);
    EXPECT_EQ(traces.Take(), Strings{});
}

// A pair from the platform is added only if neither half contradicts the table. On a clash the
// caller still gets the platform's answer, but the table stays as it is.
TEST(LocaleLcid, ClashesWithTheTableAreTracedEveryTimeAndNotLearnt) {
    TraceRecorder traces;
    // The platform spells es_ES-tr "es_ES_TR" and gives it Spain's LCID, which es_ES holds.
    const Locale traditional = Locale::FromIdentifier(S("es_ES-tr"));
    // The second round tells the cases apart: had the pair been stored by the first, the second
    // would trace nothing.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(traditional.GetLcid(), 3082u);
        EXPECT_EQ(traces.Take(), (Strings{"1:Qel didn't know about the locale id es_ES_TR with lcid 3082",
                                          "1:NSLocale thinks locale id es_ES_TR has lcid 3082, but es_ES also does"}));
    }
    // The platform names gd_GB for an LCID the table has under another number.
    for (int round = 0; round < 2; ++round) {
        // Here the identifier is the half already taken: the table has gd_GB under 1169, while the
        // platform gives it for 1084.
        EXPECT_EQ(Locale::FromLcid(1084).GetIdentifier(), S("gd_GB"));
        EXPECT_EQ(traces.Take(), (Strings{"1:Qel didn't know about the locale id gd_GB with lcid 1084",
                                          "1:NSLocale thinks lcid 1084 is for locale id gd_GB, but 1169 is"}));
    }
    // Looking up the identifier still gives the table's number after both clashes, so 1084 did not
    // replace 1169.
    EXPECT_EQ(Locale::FromIdentifier(S("gd_GB")).GetLcid(), 1169u);
    // An LCID nobody knows.
    EXPECT_TRUE(Locale::FromLcid(5000).IsNull());
    EXPECT_EQ(traces.Take(), Strings{});
}

// Mixes threads that read a built-in pair with threads that race to learn a new one. Of the six,
// those with t = 1, 3 and 5 ask for ko_KP, which the table lacks, while the others ask for en_US.
TEST(LocaleLcid, ManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop changes it while the threads run. The counter
        // can be captured by reference, since all threads are joined before it goes out of scope.
        threads.emplace_back([t, &wrong] {
            const Locale locale = Locale::FromIdentifier(S(t % 2 ? "ko_KP" : "en_US"));
            const std::uint32_t expected = t % 2 ? 2066 : 1033;
            for (int i = 0; i < 200; ++i) {
                // Each round looks up both directions, so a pair visible in only one of them would
                // be counted as wrong.
                if (locale.GetLcid() != expected || Locale::FromLcid(expected) != locale)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
