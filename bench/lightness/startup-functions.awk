# Reads callgrind's output (recorded with --demangle=no) and prints the functions of the object
# whose path matches `target` that ran, each once, in the order callgrind lists them.
# Callgrind compresses names: "fn=(12) name" the first time, "fn=(12)" after; "cfn=" and "cob="
# lines name callees and their objects in the same tables.
function remember(table, rest,    id, text) {
    id = rest
    sub(/\).*/, "", id)
    sub(/^\(/, "", id)
    text = rest
    if (sub(/^\([0-9]+\) /, "", text))
        table[id] = text
    return table[id]
}
/^ob=/ { object = remember(objects, substr($0, 4)); next }
/^cob=/ { remember(objects, substr($0, 5)); next }
/^cfn=/ { remember(functions, substr($0, 5)); next }
/^fn=/ {
    name = remember(functions, substr($0, 4))
    # Addresses without a symbol and callgrind's own decorations ("'2" for recursion) are no
    # names the linker knows.
    if (object ~ target && name !~ /^0x/ && name !~ /[ ()']/ && !(name in printed)) {
        printed[name] = 1
        print name
    }
}
