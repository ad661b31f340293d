#pragma once

#include <array>
#include <string>
#include <string_view>

// Taking a surname from a contact's name for the greeting's salutation, only
// when the name is plainly a Chinese personal name.
namespace nivora::validate {

// The traditional list of family names split into single characters: its
// single surnames, then the characters of its compound surnames, so each of
// those characters is a member too.
inline constexpr std::array<char32_t, 466> COMMON_SURNAMES = {
    // single surnames (407)
    U'赵', U'钱', U'孙', U'李', U'周', U'吴', U'郑', U'王', U'冯', U'陈', U'褚', U'卫', U'蒋', U'沈', U'韩', U'杨',
    U'朱', U'秦', U'尤', U'许', U'何', U'吕', U'施', U'张', U'孔', U'曹', U'严', U'华', U'金', U'魏', U'陶', U'姜',
    U'戚', U'谢', U'邹', U'喻', U'柏', U'水', U'窦', U'章', U'云', U'苏', U'潘', U'葛', U'奚', U'范', U'彭', U'郎',
    U'鲁', U'韦', U'昌', U'马', U'苗', U'凤', U'花', U'方', U'俞', U'任', U'袁', U'柳', U'酆', U'鲍', U'史', U'唐',
    U'费', U'廉', U'岑', U'薛', U'雷', U'贺', U'倪', U'汤', U'滕', U'殷', U'罗', U'毕', U'郝', U'邬', U'安', U'常',
    U'乐', U'于', U'时', U'傅', U'皮', U'卞', U'齐', U'康', U'伍', U'余', U'元', U'卜', U'顾', U'孟', U'平', U'黄',
    U'和', U'穆', U'萧', U'尹', U'姚', U'邵', U'湛', U'汪', U'祁', U'毛', U'禹', U'狄', U'米', U'贝', U'明', U'臧',
    U'计', U'伏', U'成', U'戴', U'谈', U'宋', U'茅', U'庞', U'熊', U'纪', U'舒', U'屈', U'项', U'祝', U'董', U'梁',
    U'杜', U'阮', U'蓝', U'闵', U'席', U'季', U'麻', U'强', U'贾', U'路', U'娄', U'危', U'江', U'童', U'颜', U'郭',
    U'梅', U'盛', U'林', U'刁', U'钟', U'徐', U'邱', U'骆', U'高', U'夏', U'蔡', U'田', U'樊', U'胡', U'凌', U'霍',
    U'虞', U'万', U'支', U'柯', U'昝', U'管', U'卢', U'莫', U'经', U'房', U'裘', U'缪', U'干', U'解', U'应', U'宗',
    U'丁', U'宣', U'贲', U'邓', U'郁', U'单', U'杭', U'洪', U'包', U'诸', U'左', U'石', U'崔', U'吉', U'钮', U'龚',
    U'程', U'嵇', U'邢', U'滑', U'裴', U'陆', U'荣', U'翁', U'荀', U'羊', U'於', U'惠', U'甄', U'曲', U'家', U'封',
    U'芮', U'羿', U'储', U'靳', U'汲', U'邴', U'糜', U'松', U'井', U'段', U'富', U'巫', U'乌', U'焦', U'巴', U'弓',
    U'牧', U'隗', U'山', U'谷', U'车', U'侯', U'宓', U'蓬', U'全', U'郗', U'班', U'仰', U'秋', U'仲', U'伊', U'宫',
    U'宁', U'仇', U'栾', U'暴', U'甘', U'钭', U'厉', U'戎', U'祖', U'武', U'符', U'刘', U'景', U'詹', U'束', U'龙',
    U'叶', U'幸', U'司', U'韶', U'郜', U'黎', U'蓟', U'薄', U'印', U'宿', U'白', U'怀', U'蒲', U'邰', U'从', U'鄂',
    U'索', U'咸', U'籍', U'赖', U'卓', U'蔺', U'屠', U'蒙', U'池', U'乔', U'阴', U'胥', U'能', U'苍', U'双', U'闻',
    U'莘', U'党', U'翟', U'谭', U'贡', U'劳', U'逄', U'姬', U'申', U'扶', U'堵', U'冉', U'宰', U'郦', U'雍', U'郤',
    U'璩', U'桑', U'桂', U'濮', U'牛', U'寿', U'通', U'边', U'扈', U'燕', U'冀', U'郏', U'浦', U'尚', U'农', U'温',
    U'别', U'庄', U'晏', U'柴', U'瞿', U'阎', U'充', U'慕', U'连', U'茹', U'习', U'宦', U'艾', U'鱼', U'容', U'向',
    U'古', U'易', U'慎', U'戈', U'廖', U'庾', U'终', U'暨', U'居', U'衡', U'步', U'都', U'耿', U'满', U'弘', U'匡',
    U'国', U'文', U'寇', U'广', U'禄', U'阙', U'东', U'欧', U'殳', U'沃', U'利', U'蔚', U'越', U'夔', U'隆', U'师',
    U'巩', U'厍', U'聂', U'晁', U'勾', U'敖', U'融', U'冷', U'訾', U'辛', U'阚', U'那', U'简', U'饶', U'空', U'曾',
    U'毋', U'沙', U'乜', U'养', U'鞠', U'须', U'丰', U'巢', U'关', U'蒯', U'相', U'查', U'后', U'荆', U'红', U'游',
    U'竺', U'权', U'逯', U'盖', U'益', U'桓', U'公',
    // characters of the compound surnames (59)
    U'俟', U'上', U'官', U'阳', U'人', U'赫', U'皇', U'甫', U'尉', U'迟', U'澹', U'台', U'冶', U'政', U'淳', U'太',
    U'叔', U'轩', U'辕', U'令', U'狐', U'离', U'宇', U'长', U'鲜', U'闾', U'丘', U'徒', U'亓', U'仉', U'督', U'子',
    U'颛', U'端', U'木', U'西', U'漆', U'雕', U'正', U'壤', U'驷', U'良', U'拓', U'跋', U'夹', U'父', U'百', U'里',
    U'南', U'门', U'呼', U'延', U'归', U'海', U'舌', U'微', U'生', U'第', U'五'};

inline constexpr std::array<std::string_view, 61> COMPOUND_SURNAMES = {
    "万俟", "上官", "东方", "东郭", "东门", "乐正", "亓官", "令狐", "仲孙", "公冶", "公孙", "公羊", "公良",
    "公西", "南宫", "南门", "司寇", "司徒", "司空", "司马", "呼延", "壤驷", "夏侯", "太叔", "太史", "夹谷",
    "子车", "宇文", "宗政", "宰父", "尉迟", "左丘", "巫马", "归海", "微生", "慕容", "拓跋", "梁丘", "欧阳",
    "段干", "漆雕", "澹台", "濮阳", "独孤", "申屠", "百里", "皇甫", "端木", "第五", "羊舌", "西门", "诸葛",
    "谷梁", "赫连", "轩辕", "钟离", "长孙", "闻人", "闾丘", "颛孙", "鲜于"};

// Roles and fillers that users type into the name column.
inline constexpr std::array<std::string_view, 32> NON_NAME_WORDS = {
    "无",   "空",   "不详", "主任", "主管", "人事",   "先生",   "前台",   "女士",   "客户",  "客服",
    "小姐", "师傅", "店长", "待定", "总监", "暂无",   "朋友",   "未知",   "法人",   "经理",  "老师",
    "老板", "股东", "财务", "采购", "销售", "总经理", "老板娘", "联系人", "董事长", "负责人"};

// Endings that make a text a title ("王总", "张经理"), tested in this order.
inline constexpr std::array<std::string_view, 18> NON_NAME_SUFFIXES = {"总",   "经理", "先生", "女士", "小姐", "老师",
                                                                       "师傅", "老板", "哥",   "姐",   "叔",   "姨",
                                                                       "工",   "董",   "主任", "主管", "总监", "店长"};

// Familiar forms: 老张, 小明, 阿强 name no surname reliably.
inline constexpr std::array<std::string_view, 3> FAMILIAR_PREFIXES = {"老", "小", "阿"};

// _PUNCT: characters removed from a name before anything else, besides any
// white space.
inline constexpr std::u32string_view NAME_PUNCT_CHARS = U"·.,，。、_-—/\\()（）[]【】";

bool is_name_punct(char32_t cp);
// _CHINESE: true when the text is not empty and every character is in
// U+4E00..U+9FFF.
bool is_chinese(std::string_view text);
bool is_common_surname(char32_t cp);

// The surname (one or two characters) of a plain Chinese personal name, or
// the empty text when none can be taken safely (titles, roles, familiar
// forms, fillers, Latin names).
std::string extract_surname(std::string_view name);

}  // namespace nivora::validate
