// Entries for the content-row samples, pictures from the gallery's demo server.
.pragma library

const films = [
    [1201, "تەڭرىتاغ بۈركۈتى", "天山雄鹰", 0, 1], [1202, "قەشقەر كېچىلىرى", "喀什之夜", 5, 1],
    [1203, "مۇقام ساداسى", "木卡姆之声", 0, null], [1204, "قۇملۇقتىكى ئىز", "沙漠足迹", "3", 1],
    [1205, "ئالتۇن ئالما", "金苹果", 0, 1], [1206, "يىپەك يولى كارۋىنى", "丝路驼队", 5, 1],
    [1207, "ئانا يۇرت", "故乡", "abc", 1], [1301, "تۇرپان ئۈزۈملىرى", "吐鲁番的葡萄", 0, 24],
    [1302, "ئاپئاق بۇلۇتلار", "白云深处", 5, 32], [1303, "دولان مەشرىپى", "刀郎麦西来甫", 0, 16],
    [1304, "ئۈمىد قاناتلىرى", "希望之翼", 3, 40], [1305, "چوڭ ئائىلە", "大家庭", 0, 28],
    [1306, "خوتەن ھېكايىسى", "和田往事", 0, 30], [1307, "يېزا دوختۇرى", "乡村医生", 5, 36],
]
const shorts = [
    [1401, "يوشۇرۇن مىراس", "隐秘的遗产"], [1402, "تەقدىر ئويۇنى", "命运的游戏"],
    [1403, "قايتىپ كەلگەن مەلىكە", "归来的公主"], [1404, "سىرلىق قوشنا", "神秘邻居"],
    [1405, "قاراڭغۇ كېچىدىكى ئاۋاز", "暗夜之声"], [1406, "بايۋەچچىنىڭ قايتىشى", "富家子归来"],
    [1407, "ئۈچ ئاكا-ئۇكا", "三兄弟"], [1408, "ئالدامچى كۈيئوغۇل", "冒牌女婿"],
    [1409, "ئون يىلدىن كېيىن", "十年之后"],
]
const compilations = [
    [301, "ئائىلە كىنولىرى", "家庭电影合集"], [302, "تارىخىي فىلىملەر", "历史电影"],
    [303, "كۈلكە دۇنياسى", "喜剧合集"], [304, "بالىلار دۇنياسى", "儿童世界"],
    [305, "مۇزىكىلىق فىلىملەر", "音乐电影"], [306, "سەرگۈزەشت ھېكايىلىرى", "冒险故事"],
    [307, "سىرلىق ۋەقەلەر", "悬疑故事"],
]
const stars = [
    [401, "ئابدۇرېھىم ئەخمەت", "阿不都热依木·艾合买提"], [402, "گۈلنار تۇرسۇن", "古丽娜尔·吐尔逊"],
    [403, "مەمەتجان قادىر", "买买提江·卡德尔"], [404, "نۇرگۈل ياسىن", "努尔古丽·亚森"],
    [405, "ئەركىن ھېسام", "艾尔肯·合萨木"], [406, "ئايگۈل ئابلىمىت", "阿依古丽·阿布力米提"],
    [407, "دىلمۇرات ئىسلام", "迪里木拉提·伊斯兰"],
]

function movies(server, count) {
    return films.slice(0, count).map(f => {
        const m = { id: f[0], img: server + "/posters/" + f[0] + ".png", title: f[1], title_zh: f[2], pul: f[3] }
        if (f[4] !== null)
            m.qisim_count = f[4]
        return m
    })
}

function kiska(server, count) {
    return shorts.slice(0, count).map(f => ({ id: f[0], img: server + "/posters/" + f[0] + ".png", title: f[1], title_zh: f[2], pul: 2, total: 60 }))
}

function collections(server, folder, list, count) {
    return list.slice(0, count).map(f => ({ id: f[0], image: server + "/" + folder + "/" + f[0] + ".png", title: f[1], title_zh: f[2] }))
}

function toplam(server, count) { return collections(server, "covers", compilations, count) }
function qolpan(server, count) { return collections(server, "stars", stars, count) }

function remin(server, count) {
    return [[1601, "يېڭى يىل ناخشا كېچىلىكى", "ناخشا", "ئۈرۈمچى", "2025"], [1602, "ئەقىل بەيگىسى", "مۇسابىقە", "", "2024"],
            [1603, "ناۋرۇز كونسېرتى", "كونسېرت", "قەشقەر", null], [1604, "كۈلكە سەھنىسى", "", "", "2024"]]
        .slice(0, count).map(f => {
            const r = { id: f[0], cover: server + "/banners/" + f[0] + ".png", title: f[1] }
            if (f[2]) r.cate = { title: f[2] }
            if (f[3]) r.area = { title: f[3] }
            if (f[4]) r.year = { title: f[4] }
            return r
        })
}

// The item named name under item, through the visual tree.
function find(item, name) {
    if (!item)
        return null
    if (item.objectName === name)
        return item
    for (let i = 0; i < item.children.length; ++i) {
        const found = find(item.children[i], name)
        if (found)
            return found
    }
    return null
}
