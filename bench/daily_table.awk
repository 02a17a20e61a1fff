# The report's daily table in awk, the yardstick of bench/report-bench: per
# day the records, mean, minimum, maximum, first and last time of day and the
# longest pause between successive records of the day (in seconds), then the
# count of lines that are not records. Same rules as the report: a record is
# "yyyy-mm-dd hh:mm:ss , <reading>" with two decimals, ended by CR LF or LF.
BEGIN { FS = " , " }
{ sub(/\r$/, "") }
/^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] , -?[0-9]+\.[0-9][0-9]$/ {
  d = substr($0, 1, 10)
  s = substr($0, 12, 2) * 3600 + substr($0, 15, 2) * 60 + substr($0, 18, 2)
  v = $2 + 0
  if (!(d in n)) {
    order[++days] = d; lo[d] = v; hi[d] = v; first[d] = s; last[d] = s; gap[d] = 0
  } else {
    if (v < lo[d]) lo[d] = v
    if (v > hi[d]) hi[d] = v
    if (s < first[d]) first[d] = s
    if (s > last[d]) last[d] = s
    if (s - prev[d] > gap[d]) gap[d] = s - prev[d]
  }
  prev[d] = s; n[d]++; sum[d] += v
  next
}
{ other++ }
END {
  for (i = 1; i <= days; i++) {
    d = order[i]
    printf "%s %d %.2f %.2f %.2f %d %d %d\n", d, n[d], sum[d] / n[d], lo[d], hi[d], first[d], last[d], gap[d]
  }
  printf "other %d\n", other
}
