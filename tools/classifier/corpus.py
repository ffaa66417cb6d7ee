"""The recordings: where they come from, who speaks or plays in them, and what is held out."""

import collections
import dataclasses
import functools
import hashlib
import inspect
import json
import pathlib
import re
import shutil
import subprocess
import tempfile
import zipfile
import zlib

import numpy as np

import synth_speech

ROOT = pathlib.Path(__file__).resolve().parents[2]
PACKAGE_CACHE = ROOT / "build/recordings"
SOUND_CACHE = ROOT / "build/training/sounds"
RATE = 48000  # Everything is decoded to mono at this rate.

# A source is one speaker, one album or one family of effects, and lies in one split as a whole.
# Choices are made on VALIDATION, which the final training includes. TEST is never trained on.
TRAIN, VALIDATION, TEST = "train", "validation", "test"
SPLITS = {
    VALIDATION: {
        "fillets-v",
        "klettres-es",
        "klettres-lt",
        "klettres-uk",
        "hyperrogue-hr3",
        "singularity",
    },
    TEST: {
        "asterisk-June",
        "asterisk-IvrvoiceRU",
        "klettres-de",
        "klettres-he",
        "klettres-nl",
        "klettres-pt_BR",
        "warzone-legacy",
        "hyperrogue-savino",
        "hyperrogue-domina",
    },
}
# Whole packages kept out, so that the measure tells how the models fare on a game, a desktop or a
# speaker that they have never heard, as users' programmes are.
HELD_OUT_PACKAGES = {
    VALIDATION: {"nexuiz-music", "pingus-data", "xblast-tnt-sounds", "asterisk-prompt-es-co"},
    TEST: {
        "planetblupi-music-ogg",
        "extremetuxracer-data",
        "lugaru-data",
        "freedroidrpg-data",
        "asterisk-prompt-fr-armelle",
    },
}
HELD_OUT = {package: split for split, packages in HELD_OUT_PACKAGES.items() for package in packages}
# The effects of these packages are split by family, a sixth to each of the held-out splits.
FAMILY_SPLIT_PACKAGES = {"ufoai-sound", "hyperrogue-music"}
SOUND_SUFFIXES = {".g722", ".gsm", ".it", ".ogg", ".opus", ".raw", ".s3m", ".wav"}
# How the files of some packages are to be read: headerless 8-bit stereo.
RAW_FORMATS = {"xblast-tnt-sounds": "-t u8 -r 22050 -c 2"}
# No package, and no source, has more than this share of the draws of its kind, unless there are
# too few of them to share the draws out so.
PACKAGE_CAP = 0.12
SOURCE_CAP = 0.04


@dataclasses.dataclass(frozen=True)
class Rule:
    """Files whose path matches `pattern` belong to `source`, which may quote its groups."""

    package: str
    pattern: str
    kind: str
    source: str
    bandwidth_hz: int = RATE // 2


def asterisk(language):
    return Rule(
        f"asterisk-core-sounds-{language}-g722", r"_f_(\w+)/.*g722$", "speech", r"asterisk-\1", 7000
    )


COLOBOT = "colobot-common-sounds"
FREEDROID = "freedroidrpg-data"
SUPERTUX = "supertux-data"
WIDELANDS = "widelands-data"
PINGUS = "pingus-data"
MEGAGLEST = "megaglest-data"
LOMIRI = "lomiri-sounds"
LUGARU = "lugaru-data"
WESNOTH = "wesnoth-1.16-data"
XBLAST = "xblast-tnt-sounds"
OXYGEN = "oxygen-sounds"


def numbered(numbers):
    """A pattern for colobot's effects, which are known only by their number."""
    return r"/sound(?:" + "|".join(f"{n:03d}" for n in numbers) + r")\.wav$"


# Megaglest units whose calls are growls, roars or whispers rather than words.
BEASTS = (
    r"daemon|golem|ghost_armor|behemoth|genie|mummy|anubis_warrior|dragon|dragon_rider|evil_dragon"
)
ANIMAL_UNITS = r"chicken|bull|beehive|thunderbird|wild_sow|elephant|sheep|snake_basket"

# fmt: off
GAME_RULES = [
    # colobot: two soundtracks, the numbered original one and the later named pieces.
    Rule(COLOBOT, r"music/music\d+\.ogg$", "music", "colobot-original", 22050),
    Rule(COLOBOT, r"music/\w+\.ogg$", "music", "colobot-later", 22050),
    Rule(COLOBOT, numbered([1, 2, 33, 38, 40, 53, 54, 55, 56, 57, 58, 74, 76, 79, 80]), "events",
         "colobot-explosions", 11025),
    Rule(COLOBOT, numbered([3, 4, 6, 7, 8, 46, 47, 71, 81, 82]), "events", "colobot-motors", 11025),
    Rule(COLOBOT, numbered([5, 12, 13, 27, 28, 32, 59, 60]), "events", "colobot-steps-and-water",
         11025),
    Rule(COLOBOT, numbered([0, 9, 14, 29, 31, 41, 52, 64, 72, 73, 75]), "events",
         "colobot-signals", 11025),
    Rule(COLOBOT, numbered([10, 11, 15, 16, 17, 18, 19, 24, 30, 42, 43, 44, 48, 61, 62, 65, 67]),
         "events", "colobot-machinery", 11025),
    Rule(COLOBOT, numbered([20, 34, 35, 36, 37, 45, 66]), "events", "colobot-insects", 11025),
    Rule(COLOBOT, numbered([21, 22, 23, 25, 39, 49, 50, 51, 68, 77, 78]), "events",
         "colobot-weapons", 11025),
    # freedroid: a synthetic robot voice saying words, and the hero's spoken remarks.
    Rule(FREEDROID, r"bot_sounds/voice_samples/\d+\.ogg$",
         "speech", "freedroid-robot-voice", 11025),
    Rule(FREEDROID, r"tux_ingame_comments/\w+\.ogg$", "speech", "freedroid-tux", 11025),
    Rule(FREEDROID, r"sound/music/\w+\.ogg$", "music", "freedroid", 22050),
    # The droids' chirps are band-limited to 4 kHz.
    Rule(FREEDROID, r"bot_sounds/(?:First_Contact|Start_Attack)_Sound_\d+\.ogg$", "events",
         "freedroid-droid-chirps", 4000),
    Rule(FREEDROID, r"bot_sounds/death_sound_\d+\.ogg$", "events", "freedroid-droid-deaths", 11025),
    Rule(FREEDROID, r"effects/(?:bullets/|Blast|GotIntoBlast|Bullet_Reflected|swing_then|No_Ammo)",
         "events", "freedroid-weapons", 11025),
    Rule(FREEDROID,
         r"effects/(?:item_sounds/|open_chest|read_sign|Glass_Break|CameraTakes|tux_footstep)",
         "events", "freedroid-objects", 22050),
    Rule(FREEDROID, r"effects/\w+\.ogg$", "events", "freedroid-interface", 22050),
    # supertux
    Rule(SUPERTUX, r"/music/.*\.ogg$", "music", "supertux", 22050),
    Rule(SUPERTUX, r"sounds/rain\.wav$", "ambience", "supertux-rain", 22050),
    Rule(SUPERTUX,
         r"sounds/(?:bigjump|jump|hop|flip|fall|retro_fall|skid|trampoline|stomp|squish|splat|"
         r"kick|hurt|kill|flop|thud)\.", "events", "supertux-bodies", 11025),
    Rule(SUPERTUX,
         r"sounds/(?:coin|coin2|coins_cleared|brick|grow|switch|turnkey|locked|door|savebell\w*|"
         r"totem|wood|gulp)\.", "events", "supertux-pickups", 22050),
    Rule(SUPERTUX,
         r"sounds/(?:fire|fire-flower|firecracker|fireworks|flame|sizzle|fizz|lava|explosion|"
         r"dartfire|darthit|shoot|warp|pshit)\.", "events", "supertux-fire", 5512),
    Rule(SUPERTUX, r"sounds/(?:cracking|crystallo-\w+|icecrash|iceblock_bump)\.", "events",
         "supertux-ice", 22050),
    Rule(SUPERTUX, r"sounds/(?:thunder|lightning|waterfall|splash)\.", "events",
         "supertux-weather", 11025),
    Rule(SUPERTUX,
         r"sounds/(?:mr_tree|mr_treehit|tree_howling|tree_suck|willocatch|willowisp|saw|ticking|"
         r"phone|pop)\.", "events", "supertux-creatures", 4000),
    # widelands
    Rule(WIDELANDS, r"data/music/\w+\.ogg$", "music", "widelands", 22050),
    Rule(WIDELANDS, r"sound/animals/(?:bird|crickets|frog)", "events",
         "widelands-birds-and-insects", 22050),
    Rule(WIDELANDS, r"sound/animals/", "events", "widelands-wild-animals", 5512),
    Rule(WIDELANDS, r"sound/farm/(?!scythe)|critters/duck/",
         "events", "widelands-farm-animals", 5512),
    Rule(WIDELANDS, r"sound/(?:\w+/)?(?:cutting|saw|sawmill|woodcutting)/", "events",
         "widelands-sawing", 5512),
    Rule(WIDELANDS,
         r"sound/(?:hammering|smiths|metal|stonecutting)/|barbarians/(?:stonegrind|mortar)",
         "events", "widelands-smithing", 5512),
    Rule(WIDELANDS, r"sound/mill/|barbarians/(?:weaver|blackwood)|atlanteans/goldspin", "events",
         "widelands-mills", 5512),
    Rule(WIDELANDS, r"/taverns/|empire/\w+bubble", "events", "widelands-taverns", 5512),
    Rule(WIDELANDS,
         r"sound/(?:fisher|other)/|farm/scythe|sound/(?:click|create_construction_site|"
         r"lobby_chat)\.", "events", "widelands-tools-and-clicks", 5512),
    # pingus: the tracker tunes of one composer stand apart from the rest.
    Rule(PINGUS, r"music/gd-\w+\.(?:it|s3m)$", "music", "pingus-gd"),
    Rule(PINGUS, r"music/[\w-]+\.(?:it|s3m)$", "music", "pingus"),
    Rule(PINGUS, r"sounds/\w+\.wav$", "events", "pingus-sounds", 5500),
    # megaglest: music per faction, each by its own composer, and the menu's.
    Rule(MEGAGLEST, r"factions/(\w+)/music/[^/]+\.ogg$", "music", r"megaglest-music-\1", 22050),
    Rule(MEGAGLEST, r"menu/music/\w+\.ogg$", "music", "megaglest-music-menu", 22050),
    # Animal units' calls and everything they do are effects, as are other creatures'.
    Rule(MEGAGLEST, rf"/units/(?:{ANIMAL_UNITS})/sounds/|commondata/sounds/(?:cow|pig)_|"
         r"tilesets/\w+/sounds/(?:owl|rooster|chicken|wolf|hawk|mudchute_cow)", "events",
         "megaglest-animals", 5512),
    # Units' answers when selected or ordered are spoken words; one voice cast per faction.
    Rule(MEGAGLEST,
         r"commondata/sounds/(?:archer|axe_thrower|guard|horseman|swordman|technician|worker)_"
         r"(?:ack|select)\d+\.wav$", "speech", "megaglest-tech", 11025),
    Rule(MEGAGLEST,
         r"factions/(egypt|norsemen)/units/[^/]+/sounds/(?:\w+_)?(?:ack|select|sel)\d*\.wav$",
         "speech", r"megaglest-\1", 22050),
    Rule(MEGAGLEST, r"factions/(\w+)/units/[^/]+/sounds/(?:\w+_)?(?:ack|select|sel)\d*\.wav$",
         "speech", r"megaglest-\1", 11025),
    Rule(MEGAGLEST, r"_walk\d*\.wav$|_fly\.wav$|orni_standing",
         "events", "megaglest-movement", 11025),
    Rule(MEGAGLEST,
         r"(?:arrow_hit|archer_attack|ab_attack|air_attack|air_hit|tower_attack|tower_hit|"
         r"catapult_\w+|firearrowhit|knife|throw|ground_attack|eagle_attack)\d*\.wav$", "events",
         "megaglest-missiles", 11025),
    Rule(MEGAGLEST, r"(?:machine_\w+|airship_\w+|orni_\w+)\.wav$", "events", "megaglest-machines",
         11025),
    Rule(MEGAGLEST, r"(?:archmage_attack|summoner_attack|summoner_summon|shaman_\w+|wicker_fire|"
         r"initiate_(?:build|harvest|work_start|work_end))\d*\.wav$", "events", "megaglest-magic",
         11025),
    Rule(MEGAGLEST, r"(?:anvil|worker_\w+|technician_\w+)\d*\.wav$", "events", "megaglest-work",
         11025),
    Rule(MEGAGLEST, r"(?:building_fall|_click)\d*\.wav$", "events", "megaglest-buildings", 11025),
    Rule(MEGAGLEST, r"core/menu/sound/\w+\.wav$", "events", "megaglest-menu", 11025),
    Rule(MEGAGLEST, r"core/water_sounds/\w+\.wav$", "events", "megaglest-water", 11025),
    Rule(MEGAGLEST, r"tilesets/\w+/sounds/(rain|wind|hell)\.(?:ogg|wav)$", "ambience",
         r"megaglest-\1", 22050),
    Rule(MEGAGLEST, r"tilesets/\w+/sounds/(?:day|sunny_day|desertday)\.ogg$", "ambience",
         "megaglest-day", 22050),
    Rule(MEGAGLEST, r"tilesets/\w+/sounds/(?:night|nightime)\.ogg$", "ambience", "megaglest-night",
         22050),
    # lomiri
    Rule(LOMIRI, r"/ringtones/[^/]+\.ogg$", "music", "lomiri-ringtones", 22050),
    Rule(LOMIRI, r"/notifications/[^/]+\.ogg$", "events", "lomiri-notifications", 22050),
    Rule(LOMIRI, r"/camera/.*\.ogg$", "events", "lomiri-camera", 22050),
    # lugaru
    Rule(LUGARU, r"Sounds/Music\w*\.ogg$", "music", "lugaru", 11025),
    Rule(LUGARU, r"Sounds/DesertAmbient\.ogg$", "ambience", "lugaru-desert", 11025),
    Rule(LUGARU, r"Sounds/Wind\.ogg$", "ambience", "lugaru-wind", 11025),
    Rule(LUGARU, r"Sounds/(?:FootStep\w+|Land\d?|Jump|Skid|SnowSkid)\.ogg$", "events",
         "lugaru-steps", 11025),
    Rule(LUGARU, r"Sounds/\w*Whoosh\w*\.ogg$", "events", "lugaru-whooshes", 11025),
    Rule(LUGARU,
         r"Sounds/(?:Knife|Sword|Staff|Clank|MetalHit|ClawSlice|FleshStab|Splatter)\w*\.ogg$",
         "events", "lugaru-weapons", 11025),
    Rule(LUGARU, r"Sounds/(?:HeavyImpact|Thud|Break|Broken|BushRustle)\.ogg$", "events",
         "lugaru-impacts", 11025),
    Rule(LUGARU, r"Sounds/Fire\w*\.ogg$", "events", "lugaru-fire", 11025),
    Rule(LUGARU, r"Sounds/(?:Bark|Growl|Snarl|Hawk)\w*\.ogg$", "events", "lugaru-animals", 11025),
    Rule(LUGARU, r"Sounds/Console\w+\.ogg$", "events", "lugaru-console", 22050),
    # wesnoth
    Rule(WESNOTH, r"sounds/ambient/birds\d|sounds/ambient/morning", "ambience", "wesnoth-birds",
         22050),
    Rule(WESNOTH, r"sounds/ambient/(night|campfire|ship)\.ogg$", "ambience", r"wesnoth-\1", 22050),
    Rule(WESNOTH,
         r"core/sounds/(?:axe|sword|dagger|knife|hatchet|spear|claws|pincers|tail|bite|fist|club|"
         r"mace|staff|flail|mud-fist|tusker-charge|wose-attack|wose-miss|miss-\d|squishy)",
         "events", "wesnoth-melee", 11025),
    Rule(WESNOTH, r"core/sounds/(?:bow|crossbow|sling|throw|dart|net|ink|mud-glob)", "events",
         "wesnoth-ranged", 22050),
    Rule(WESNOTH,
         r"core/sounds/(?:dragonstick|thunderstick|gunshot|fuse|explosion|cave-in|rumble)",
         "events", "wesnoth-blasts", 5512),
    Rule(WESNOTH,
         r"core/sounds/(?:magic|heal|lightning|entangle|slowed|petrified|poison|potion|flame|fire|"
         r"melee-fire|torch|water-blast)", "events", "wesnoth-magic", 11025),
    Rule(WESNOTH, r"core/sounds/(?:wolf|horse|bat|gryphon|tusker|hiss|skeleton)", "events",
         "wesnoth-creatures", 5512),
    Rule(WESNOTH, r"core/sounds/(?:gold|open-chest)|1\.16/sounds/[\w-]+\.(?:wav|ogg)$", "events",
         "wesnoth-interface", 5512),
    # xblast: headerless 8-bit stereo at 22050 Hz.
    Rule(XBLAST,
         r"/(?:xb_expl|xb_drop|xbmbmb|xbnbmb|xb_spbmb|xb_bombmorph|xb_kick|xbnkick|xbfire|xb_pump|"
         r"xbnpmp|xb_shoot|xbnrc|xb_cmpnd)\.raw$", "events", "xblast-bombs", 11025),
    Rule(XBLAST, r"/(?:xbstep\d|xbslide|xbfast|xbslow|xbinj|xb_stun|xb_butt)\.raw$", "events",
         "xblast-steps", 11025),
    Rule(XBLAST,
         r"/(?:xbcloakx?|xbdcloak|xbtele\d?|xbntel|xb_nvis|xb_whrl|xb_spir|xbslay|xb_appl)\.raw$",
         "events", "xblast-powers-and-crowd", 11025),
    # oxygen
    Rule(OXYGEN, r"/Oxygen-Window-[\w-]+\.ogg$", "events", "oxygen-Window", 22050),
    Rule(OXYGEN, r"/Oxygen-(Im|Sys)-[\w-]+\.ogg$", "events", r"oxygen-\1"),
    Rule(OXYGEN, r"/Oxygen-K3B-[\w-]+\.ogg$", "events", "oxygen-Sys"),
]
# fmt: on

GAME_MISFITS = (
    # Voices among effects: screams, grunts, laughs, cries of pain and death, cheering, babble.
    r"Influencer_Scream|First_Contact_Sound_[02-9]\.|Start_Attack_Sound_2\.|"
    r"supertux2/sounds/(?:excellent|welldone|grunts|yeti_\w+)\.|supertux2/speech/|"
    r"colobot/sounds/sound0(?:26|63|69|70)\.wav|"
    r"lugaru/Sounds/Rabbit\w+\.ogg|pingus/data/sounds/(?:goodidea|letsgo|ohno|yipee)\.wav|"
    r"core/sounds/(?:human|dwarf|elf|orc|goblin|troll|lich|mermaid|mermen|naga|ogre|zombie|ghoul|"
    r"yeti|drake)-|"
    r"core/sounds/(?:wose-(?:die|hit)|groan|ugg|wail)|-laugh\.wav|"
    r"xblast-tnt/sounds/xb_(?:app2|dead|ouch|haunt)\.raw|hell/sounds/good_morning|"
    r"widelands/data/sound/empire/taverns/meal_01|"
    # Megaglest: beasts' and monsters' growls, the cries of the wounded and dying, battle cries,
    # a call to prayer.
    rf"megapack/factions/\w+/units/(?:{BEASTS}|axe_indian)/|"
    rf"commondata/sounds/(?:daemon|golem|archmage)_(?:ack|select|attack|hit|die)|"
    r"megapack/.*/(?!(?:arrow|air|tower|catapult|orni|airship|machine|cow|pig|chicken|bull|sheep|"
    r"eagle|firearrow)_?)[a-z_]*(?:die|hit)\d*\.wav$|"
    r"megapack/.*/(?:swordman|guard|horseman|stickfighter|axe_thrower|spearman|warrior|cudgel|"
    r"valkyrie|princess|carpet|battlemage|initiate|daemon)_attack\d*[a-z]?\.wav$|"
    r"megapack/.*/(?:indiattack\d*|worker/sounds/attack\d*|minarett\d*)\.wav$|"
    # Tunes and jingles among effects: fanfares, stings, horn signals, war drums, melodic chimes.
    r"Takeover_Game_(?:Won|Lost|Deadlock)|ThouArtDefeated|"
    r"supertux2/sounds/(?:lifeup|invincible_start|upgrade)\.|"
    r"xblast-tnt/sounds/(?:xb_intro|xb_won|xbfin|xbholy|xb_bad|xb_warn|xb_nvnc|xblife)\.raw|"
    r"horn-signals/|fanfare|ambient/wardrums|1\.16/sounds/(?:join|arrive)\.wav|"
    r"widelands/data/sound/(?:message_\d+|military/\w+|lobby_freshmen)\.ogg|"
    r"lugaru/Sounds/Alarm\.ogg|Oxygen-Sys-Log-(?:In|Out-Long)|Oxygen-Im-Phone-Ring|"
    # Title pieces: narration over music, neither one class nor the other.
    r"freedroidrpg/data/(?:base|storyline/\w+)/titles/|"
    # Plain silence.
    r"supertux2/sounds/empty\.wav"
)


# The first rule that matches holds.
RULES = [
    *map(asterisk, ["en", "es", "fr", "ru"]),
    Rule(
        "fillets-ng-data-cs",
        r"(?:[/-]([mv])-[^/]*|-([mv]))\.ogg$",
        "speech",
        r"fillets-\1\2",
        10000,
    ),
    Rule("fillets-ng-data-cs", r"\.ogg$", "speech", "fillets-cast", 10000),
    Rule("klettres-data", r"klettres/(\w+)/.*ogg$", "syllables", r"klettres-\1"),
    Rule("wesnoth-1.16-music", r"\.ogg$", "music", "wesnoth"),
    Rule("warzone2100-music", r"legacy_soundtrack.*opus$", "music", "warzone-legacy"),
    Rule("warzone2100-music", r"\.opus$", "music", "warzone-aftermath-and-original"),
    Rule("singularity-music", r"\.ogg$", "music", "singularity"),
    Rule("hyperrogue-music", r"music/(?:hr-)?(\w+)-.*ogg$", "music", r"hyperrogue-\1"),
    Rule("hyperrogue-music", r"sounds/([a-z-]+).*ogg$", "events", r"hyperrogue-\1"),
    Rule("ufoai-sound", r"ambience/([a-z]+).*(ogg|wav)$", "ambience", r"ufoai-\1"),
    Rule("ufoai-sound", r"/sound/(\w+)/([a-z]+(?:-[a-z]+)?).*(ogg|wav)$", "events", r"ufoai-\1-\2"),
    Rule("asterisk-prompt-es-co", r"\.gsm$", "speech", "asterisk-es-co", 3800),
    Rule("asterisk-prompt-fr-armelle", r"\.gsm$", "speech", "asterisk-fr-armelle", 3800),
    Rule("nexuiz-music", r"cdtracks/.*\.ogg$", "music", "nexuiz"),
    Rule("planetblupi-music-ogg", r"music/.*\.ogg$", "music", "planetblupi"),
    Rule("ufoai-music", r"music/.*\.ogg$", "music", "ufoai"),
    Rule("extremetuxracer-data", r"music/.*\.ogg$", "music", "etr"),
    Rule("extremetuxracer-data", r"sounds/pickup.*\.wav$", "events", "etr-pickups"),
    Rule("extremetuxracer-data", r"sounds/.*\.wav$", "events", "etr-slides"),
    *GAME_RULES,
]

# Files that are not what their package mostly is: tones among the prompts, and voices, tunes and
# plain hum among the effects.
MISFITS = re.compile(
    r"/silence|(/beep|2tone|monkeys|confbridge-(join|leave)\b).*(g722|gsm)$|sp-shout|"
    r"/civilians/|/soldiers/|prince|/tada|/levelup|"
    r"ambience/(disco|jingle|radiomessage|tv_|hum|lights_loop|droning)|" + GAME_MISFITS
)


@dataclasses.dataclass(frozen=True)
class Source:
    name: str
    kind: str
    bandwidth_hz: int
    package: str
    files: tuple = ()
    # Stands for everything that made the decoded sounds; a change to any of it decodes them again.
    fingerprint: str = ""

    @property
    def held_out(self):
        """Whether the source's whole package lies in a held-out split."""
        return self.package in HELD_OUT

    @property
    def split(self):
        if self.held_out:
            return HELD_OUT[self.package]
        if self.kind in ("events", "ambience") and self.package in FAMILY_SPLIT_PACKAGES:
            sixth = zlib.crc32(self.name.encode()) % 6
            return {0: TEST, 1: VALIDATION}.get(sixth, TRAIN)
        return next((split for split, names in SPLITS.items() if self.name in names), TRAIN)

    @property
    def cache(self):
        return SOUND_CACHE / f"{self.kind}-{self.name}-{self.fingerprint}.npy"


def digest(*parts):
    return hashlib.sha256(json.dumps(parts).encode()).hexdigest()[:16]


def served(package):
    """The name and the digest of the package file that apt would fetch now, or None if it can't
    tell: then what is unpacked already serves."""
    try:
        command = ["apt-get", "-qq", "download", "--print-uris", package]
        listing = subprocess.run(command, capture_output=True, text=True, check=True).stdout.split()
    except (OSError, subprocess.CalledProcessError):
        return None
    return f"{listing[1]} {listing[3]}" if len(listing) >= 4 else None


def fetch(package):
    """Downloads and unpacks a package, without installing it, unless the same package file is
    unpacked already. Returns that file's name and digest."""
    folder = PACKAGE_CACHE / package
    stamp = PACKAGE_CACHE / f"{package}.deb-id"
    wanted = served(package)
    if folder.exists() and stamp.exists() and wanted in (None, stamp.read_text()):
        return stamp.read_text()
    PACKAGE_CACHE.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=PACKAGE_CACHE) as temporary:
        work = pathlib.Path(temporary)
        subprocess.run(["apt-get", "-qq", "download", package], cwd=work, check=True)
        deb = next(work.glob("*.deb"))
        with open(deb, "rb") as file:
            got = f"{deb.name} SHA256:{hashlib.file_digest(file, 'sha256').hexdigest()}"
        subprocess.run(["dpkg", "-x", deb, work / "files"], check=True)
        for archive in list(work.rglob("*.pk3")):
            with zipfile.ZipFile(archive) as sounds:
                sounds.extractall(archive.parent)
        stamp.unlink(missing_ok=True)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.move(work / "files", folder)
        stamp.write_text(got)
    return got


def versions(*packages):
    """The installed versions of Debian's packages, which may be patterns."""
    command = ["dpkg-query", "-W", "-f", "${db:Status-Status} ${Package} ${Version}\n", *packages]
    try:
        listing = subprocess.run(command, capture_output=True, text=True).stdout
    except OSError:
        return []
    return sorted(line for line in listing.splitlines() if line.startswith("installed "))


@functools.cache
def decoder():
    """What decodes, trims and joins the files of a source: the code and the programs."""
    steps = decode_with_sox, decode_with_ffmpeg, decode_with_xmp, decode, trimmed, prepare
    programs = versions("sox", "ffmpeg", "xmp", "libxmp4")
    return [inspect.getsource(step) for step in steps], RATE, programs


@functools.cache
def synthesis():
    """What speaks for the synthetic voices, beside the decoder; one of them speaks through
    FFmpeg."""
    engines = versions("espeak-ng", "espeak-ng-data", "festival", "festival-*", "festvox-*")
    return inspect.getsource(synth_speech), engines


def recorded(rules, misfits, stamps):
    """The sources that the rules find in the unpacked packages, named in `stamps` with what
    identifies each one's package file. The first rule that matches a file holds."""
    files, first_package = collections.defaultdict(list), {}
    for package in sorted(stamps):
        for path in sorted((PACKAGE_CACHE / package).rglob("*")):
            name = str(path.relative_to(PACKAGE_CACHE))
            if path.suffix not in SOUND_SUFFIXES or path.is_symlink() or misfits.search(name):
                continue
            for rule in rules:
                if rule.package == package and (match := re.search(rule.pattern, name)):
                    key = match.expand(rule.source), rule.kind, rule.bandwidth_hz
                    files[key].append(path)
                    first_package.setdefault(key, package)
                    break

    def source(key, paths):
        # A speaker may speak in two packages; the first stands for both.
        package = first_package[key]
        names = [path.relative_to(PACKAGE_CACHE) for path in paths]
        made_of = [(str(name), path.stat().st_size) for name, path in zip(names, paths)]
        packages = sorted({stamps[name.parts[0]] for name in names})
        fingerprint = digest(made_of, packages, RAW_FORMATS.get(package), decoder())
        return Source(*key, package, tuple(paths), fingerprint)

    return [source(key, paths) for key, paths in files.items()]


@functools.cache
def sources():
    stamps = {package: fetch(package) for package in sorted({rule.package for rule in RULES})}
    # A synthetic voice's engine stands for its package.
    made_by = synthesis(), decoder()
    synthetic = [
        Source(name, "synthetic speech", hz, name.partition("-")[0], (), digest(name, made_by))
        for name, hz in synth_speech.VOICES.items()
    ]
    return recorded(RULES, MISFITS, stamps) + synthetic


def decode_with_sox(paths, package):
    form = RAW_FORMATS.get(package, "").split()
    for path in paths:
        command = ["sox", "-V1", "-D", *form, path]
        command += f"-t s16 - gain -3 channels 1 rate {RATE}".split()
        yield np.frombuffer(subprocess.check_output(command), np.int16)


def decode_with_ffmpeg(paths, folder):
    """For what sox cannot read. It takes many files at once, as it is slow to start."""
    for first in range(0, len(paths), 40):
        batch = paths[first : first + 40]
        command = ["ffmpeg", "-y", "-nostdin", "-loglevel", "error"]
        for path in batch:
            command += ["-i", path]
        for i in range(len(batch)):
            command += [*f"-map {i}:a -ac 1 -ar {RATE} -f s16le".split(), folder / str(i)]
        subprocess.run(command, check=True)
        yield from (np.fromfile(folder / str(i), np.int16) for i in range(len(batch)))


def decode_with_xmp(paths):
    """Tracker tunes, mixed at half the player's usual gain, which leaves them unclipped. It plays
    their random effects alike every time, where FFmpeg's mixer does not, and plays every tune of
    Pingus, where FFmpeg's gives two of them as silence."""
    for path in paths:
        command = ["xmp", "--norc", "--nocmd", "--quiet", "--stdout", "--mono", "--amplify", "0"]
        command += ["--frequency", str(RATE), path]
        yield np.frombuffer(subprocess.check_output(command), np.int16)


def decode(paths, folder, package):
    if paths[0].suffix in (".it", ".s3m"):
        return decode_with_xmp(paths)
    if paths[0].suffix in (".g722", ".opus"):
        return decode_with_ffmpeg(paths, folder)
    return decode_with_sox(paths, package)


def trimmed(samples, depth_db):
    """Without the start and the end that lie `depth_db` below the loudest 10 ms."""
    hop = RATE // 100
    frames = samples[: len(samples) // hop * hop].reshape(-1, hop)
    power = frames.var(axis=1, dtype=np.float32)
    if not power.any():
        return samples[:0]
    loud = np.flatnonzero(power > power.max() * 10 ** (-depth_db / 10))
    return samples[max(loud[0] - 2, 0) * hop : (loud[-1] + 4) * hop]


def prepare(source):
    """Decodes a source into the cache, unless it is there already: all its sounds in a row, and
    where each one ends. What was cached of the source before is removed."""
    if source.cache.exists():
        return
    SOUND_CACHE.mkdir(parents=True, exist_ok=True)
    stem = re.escape(f"{source.kind}-{source.name}")
    earlier = re.compile(stem + r"(-[0-9a-f]{16})?(\.ends)?\.npy")
    for path in SOUND_CACHE.iterdir():
        if earlier.fullmatch(path.name):
            path.unlink()
    with tempfile.TemporaryDirectory(dir=SOUND_CACHE) as temporary:
        folder = pathlib.Path(temporary)
        paths = source.files or synth_speech.speak(source.name, folder)
        depth_db = 28 if source.kind == "syllables" else 38
        kept = [
            sound
            for whole in decode(paths, folder, source.package)
            if len(sound := trimmed(whole, depth_db))
        ]
        np.save(source.cache.with_suffix(".ends.npy"), np.cumsum([len(sound) for sound in kept]))
        np.save(folder / "all.npy", np.concatenate(kept))
        (folder / "all.npy").rename(source.cache)


@functools.cache
def _load(cache):
    samples = np.asarray(np.load(cache, mmap_mode="r"))
    return np.split(samples, np.load(cache.with_suffix(".ends.npy"))[:-1])


def sounds(source):
    """A prepared source's sounds, as 16-bit samples."""
    return _load(source.cache)


def capped(weights, cap):
    """The weights as shares of 1, none above `cap` (or above an equal share, if that is more):
    what a share loses goes to the others in proportion."""
    shares = np.asarray(weights, float) / np.sum(weights)
    cap = max(cap, 1 / len(shares))
    while (over := shares > cap * (1 + 1e-9)).any():
        spare = np.sum(shares[over] - cap)
        shares[over] = cap
        under = shares < cap
        shares[under] += spare * shares[under] / shares[under].sum()
    return shares


def draw_shares(lengths, packages):
    """How often each source comes up. A long source comes up more often, but not in proportion:
    variety counts for more. No package takes more than its cap, and within its share no source
    more than the source cap, unless there are too few of them to share the draws out so. What a
    capped source gives up stays in its package: shared out among all sources, it would go to a game
    of many small ones."""
    weights = np.sqrt(lengths)
    names = sorted(set(packages))
    member = np.array([names.index(package) for package in packages])
    package_shares = capped(np.bincount(member, weights), PACKAGE_CAP)
    shares = np.zeros(len(weights))
    for index, share in enumerate(package_shares):
        inside = member == index
        shares[inside] = share * capped(weights[inside], SOURCE_CAP / share)
    return shares


class Library:
    """The sources of some splits, or of one package."""

    def __init__(self, splits, package=None, held_out=None):
        """`held_out` keeps only the sources of held-out packages (True) or the others (False)."""
        self._sources = collections.defaultdict(list)
        for source in sources():
            if source.split not in splits or package not in (None, source.package):
                continue
            if held_out is None or source.held_out == held_out:
                self._sources[source.kind].append(source)

    def kinds(self):
        return {kind for kind, sources in self._sources.items() if sources}

    def pick(self, kind, rng):
        candidates = self._sources[kind]
        return candidates[rng.choice(len(candidates), p=self._shares(kind))]

    @functools.cache
    def _shares(self, kind):
        lengths = [sum(map(len, sounds(source))) for source in self._sources[kind]]
        return draw_shares(lengths, [source.package for source in self._sources[kind]])


library = functools.cache(Library)
